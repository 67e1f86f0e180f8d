// SPDX-License-Identifier: MIT
#include "WidgetFrame.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

WidgetFrame::WidgetFrame(const WidgetDeclaration& declaration, WidgetFamily family, QWidget* parent)
    : QWidget(parent)
    , m_declaration(declaration)
    , m_family(family)
{
    setFixedSize(widgetSize(family));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Clips the view as well, which may draw edge to edge.
    setMask(shape(family));
}

QPainterPath WidgetFrame::outline(WidgetFamily family)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(widgetSize(family))),
                        WidgetFrame::cornerRadius, WidgetFrame::cornerRadius);
    return path;
}

QRegion WidgetFrame::shape(WidgetFamily family)
{
    return QRegion(outline(family).toFillPolygon().toPolygon());
}

void WidgetFrame::showEntry(const WidgetEntry& entry)
{
    const bool same = m_shown && m_declaration.sameLook && m_declaration.sameLook(*m_shown, entry);
    // Shares the value with the scheduler's entry instead of holding on to an older one.
    m_shown = entry;
    if (same) {
        return;
    }
    WidgetContent content = m_declaration.view(entry, m_family);
    // The old view goes first, so that the new one is the only child drawn.
    m_content.reset();
    m_content = std::move(content.widget);
    m_url = std::move(content.url);
    if (m_content) {
        const int margin = m_declaration.contentMarginsEnabled ? contentMargin : 0;
        m_content->setParent(this);
        m_content->setGeometry(rect().adjusted(margin, margin, -margin, -margin));
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_content->show();
    }
    update();
    Q_EMIT entryShown();
}

void WidgetFrame::paintEvent(QPaintEvent*)
{
    if (!m_declaration.contentMarginsEnabled) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(m_family), palette().base());
}

QImage renderWidget(const WidgetDeclaration& declaration, const WidgetEntry& entry,
                    WidgetFamily family, qreal scale)
{
    WidgetFrame frame(declaration, family);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.showEntry(entry);
    // The outline is cut smoothly below instead, at the image's own resolution.
    frame.clearMask();
    // Shown off screen so that layouts inside the view settle before drawing.
    frame.show();
    const QSize size = widgetSize(family);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    frame.render(&image);
    // A smooth edge where the window's shape can only cut whole pixels.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath corners = WidgetFrame::outline(family);
    corners.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    corners.setFillRule(Qt::OddEvenFill);
    painter.fillPath(corners, Qt::black);
    painter.end();
    return image;
}
