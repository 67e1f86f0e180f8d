// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetDeclaration.h"

#include <optional>

#include <QPainterPath>
#include <QUrl>
#include <QWidget>

// One widget drawn as the host draws it: the view of an entry at the family's size with rounded
// corners, inset by the host's margins and on the host's background unless the widget turns them
// off. Shared by the desktop windows, the gallery's previews and rendering to an image. Takes no
// mouse input of its own.
class WidgetFrame final : public QWidget {
    Q_OBJECT

public:
    // The margins of the host's own background and the radius of every widget's corners, in
    // points.
    static constexpr int contentMargin = 16;
    static constexpr int cornerRadius = 20;

    WidgetFrame(const WidgetDeclaration& declaration, WidgetFamily family,
                QWidget* parent = nullptr);

    // Replaces the view with the view of this entry, unless the declaration says that it looks
    // just like the one on show, which then stays as it is.
    void showEntry(const WidgetEntry& entry);

    // The widget's outline, and the same cut to whole pixels for a window's shape.
    static QPainterPath outline(WidgetFamily family);
    static QRegion shape(WidgetFamily family);

    WidgetFamily family() const { return m_family; }

    // The link of the entry on show; empty when it has none.
    const QUrl& url() const { return m_url; }

Q_SIGNALS:
    // A new entry's view is in place.
    void entryShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const WidgetDeclaration& m_declaration;
    WidgetFamily m_family;
    std::unique_ptr<QWidget> m_content;
    // What the view on show was made from.
    std::optional<WidgetEntry> m_shown;
    QUrl m_url;
};

// The widget of the entry as the host would draw it, at scale device pixels per point.
QImage renderWidget(const WidgetDeclaration& declaration, const WidgetEntry& entry,
                    WidgetFamily family, qreal scale);
