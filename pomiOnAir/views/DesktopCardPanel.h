// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"

#include <functional>
#include <memory>

#include <QWidget>

class DefaultsStore;
class RadioPanels;

// The desktop card: the reading card on a desktop surface below ordinary windows on every
// workspace, which takes no focus and lets every click through except on its drag strip. Built
// where the stored place (or the default corner) puts it; shown and hidden as a whole. The panel
// itself is never on screen: it stands for the surface towards the model, which shows and hides
// windows.
class DesktopCardPanel : public QWidget {
    Q_OBJECT

public:
    using SurfaceFactory =
        std::function<std::unique_ptr<DesktopSurface>(DesktopSurface::Options, QWidget* content)>;

    DesktopCardPanel(RadioPanels& panels, DefaultsStore& defaults,
                     const SurfaceFactory& makeSurface);
    ~DesktopCardPanel() override;

    void setVisible(bool visible) override;

    DesktopSurface& surface() const { return *m_surface; }

private:
    // Pulls the card back inside the screen after a drag and stores where it ended.
    void settle(QPoint mouse);

    DefaultsStore& m_defaults;
    std::unique_ptr<DesktopSurface> m_surface;
};
