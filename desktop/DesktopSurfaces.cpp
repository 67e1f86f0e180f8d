#include "DesktopSurfaces.h"

#include "X11DesktopSurface.h"

std::unique_ptr<DesktopSurface> makeDesktopSurface(DesktopSurface::Spec spec, QWidget* content)
{
    return std::make_unique<X11DesktopSurface>(std::move(spec), content);
}
