// SPDX-License-Identifier: MIT
// Draws the scalable application icon at the pixel sizes a tray and a menu ask the icon theme
// for, so that desktops that do not scale SVG icons themselves still find a sharp one.
#include <cstdlib>
#include <iostream>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: pomi_icon_raster SVG SIZE PNG\n";
        return 2;
    }
    // The image plugins need an application, but drawing the SVG needs no platform: without one,
    // nothing asks for a runtime folder that a build may not have.
    QCoreApplication application(argc, argv);
    const int side = std::atoi(argv[2]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setScaledSize(QSize(side, side));
    const QImage image = reader.read();
    if (image.isNull() || side <= 0) {
        std::cerr << "pomi_icon_raster: " << reader.errorString().toStdString() << '\n';
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::cerr << "pomi_icon_raster: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
