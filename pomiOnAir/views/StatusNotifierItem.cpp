// SPDX-License-Identifier: MIT
#include "StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace {

// Offers the program's icon and tooltip to D-Bus trays and keeps track of whether a tray shows
// them. The item owns the state; its adaptor reads that state for the trays and turns their clicks
// into the activated signal. The host state starts at absent, becomes unknown when a watcher is
// found, and settles once the watcher answers or announces a host. The D-Bus types have to be
// registered before the adaptor is made, and the object exported before the watcher hears of it.
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// One picture of the icon: its size and ARGB32 pixels in network byte order.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

using IconPixmaps = QList<IconPixmap>;

// The stream operators below write and read these fields in this order, which is the order the
// trays expect on the bus.
struct ToolTip {
    QString iconName;
    IconPixmaps pixmaps;
    QString title;
    QString description;
};

} // namespace

Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(ToolTip)

namespace {

// Writes one (iiay) structure. Qt needs this operator and its reading twin to register the type,
// and both must keep the same field order.
QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

// Writes (sa(iiay)ss); the list of pictures goes through the IconPixmap operator above.
QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

// Renders the icon at several sizes, so that a tray can pick the one nearest to its panel's
// height.
IconPixmaps pixmapsOf(const QIcon& icon)
{
    IconPixmaps pixmaps;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QImage image =
            icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        // The size is taken from the image, not from side, because QIcon may return a picture of
        // another size than asked.
        IconPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel: a 22 by 22 picture takes 1936 bytes. The loop below fills exactly
        // that many, so the size has to be set before the pointer is taken.
        pixmap.pixels.resize(image.width() * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                *out++ = qToBigEndian(line[x]);
            }
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

} // namespace

// The item's D-Bus face, as the trays read it.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(IconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    // Reads m_icon at once and keeps the rendered pictures, so the item must have set its icon
    // before making the adaptor. As a child of the item, the adaptor is found by ExportAdaptors
    // and deleted with the item.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item)
        : QDBusAbstractAdaptor(&item)
        , m_item(item)
        , m_pixmaps(pixmapsOf(item.m_icon))
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }

    QString id() const { return QCoreApplication::applicationName(); }

    QString title() const { return QCoreApplication::applicationName(); }

    QString status() const { return QStringLiteral("Active"); }

    int windowId() const { return 0; }

    // Empty for an icon that does not come from a theme; the pixmaps then carry the picture.
    QString iconName() const { return m_item.m_icon.name(); }

    IconPixmaps iconPixmap() const { return m_pixmaps; }

    QString emptyName() const { return {}; }

    ToolTip toolTip() const
    {
        return {{}, m_pixmaps, m_item.m_toolTipTitle, m_item.m_toolTipDescription};
    }

    bool itemIsMenu() const { return false; }

public Q_SLOTS:

    // Does the same as ContextMenu, so either click leads to the one activated signal, and
    // RadioTray opens its menu for both.
    void Activate(int x, int y) { Q_EMIT m_item.activated(place(x, y)); }

    // A middle click, which the XEmbed icon leaves alone too.
    void SecondaryActivate(int, int) {}

    void ContextMenu(int x, int y) { Q_EMIT m_item.activated(place(x, y)); }

    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    // Takes (0, 0) as no place given and returns a null point, for which RadioTray::popUp uses the
    // cursor's position. A point on one edge, such as (5, 0), is kept.
    static QPoint place(int x, int y) { return x == 0 && y == 0 ? QPoint() : QPoint(x, y); }

    StatusNotifierItem& m_item;
    IconPixmaps m_pixmaps;
};

// The comma expression registers the three types before the adaptor that exposes them exists. The
// adaptor is made from a partly built item, so it may use only what is initialised before it, such
// as m_icon.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, const QIcon& icon, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceName(
          QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
    , m_icon(icon)
    , m_adaptor((qDBusRegisterMetaType<IconPixmap>(), qDBusRegisterMetaType<IconPixmaps>(),
                 qDBusRegisterMetaType<ToolTip>(), new StatusNotifierItemAdaptor(*this)))
    , m_watcher(new QDBusServiceWatcher(watcherService, m_bus,
                                        QDBusServiceWatcher::WatchForRegistration |
                                            QDBusServiceWatcher::WatchForUnregistration,
                                        this))
{
    // Without a bus the host stays absent, which lets RadioTray fall back to Qt's icon.
    if (!m_bus.isConnected()) {
        return;
    }
    // The object comes before the name and both before the watcher is told, so that a tray asking
    // at once finds the properties in place.
    m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
    m_bus.registerService(m_serviceName);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::watcherAppeared);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setHost(Host::absent); });
    m_bus.connect(watcherService, watcherPath, watcherService,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    // Another tray may still be there.
    m_bus.connect(watcherService, watcherPath, watcherService,
                  QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(askForHost()));
    // The service watcher reports only changes from now on, so one that is already running has to
    // be looked for here.
    if (m_bus.interface()->isServiceRegistered(watcherService)) {
        watcherAppeared();
    }
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The bus connection can outlive the item, so the name and the path are given back here.
    if (m_bus.isConnected()) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(itemPath);
    }
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& description)
{
    // RadioTray sets the tooltip on every change of the panels; stopping here spares the trays a
    // signal when the text is the same.
    if (title == m_toolTipTitle && description == m_toolTipDescription) {
        return;
    }
    m_toolTipTitle = title;
    m_toolTipDescription = description;
    // The signal carries no text: trays read the ToolTip property again, so both fields must be
    // set first.
    Q_EMIT m_adaptor->NewToolTip();
}

void StatusNotifierItem::watcherAppeared()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Sent without waiting for a reply, so a slow watcher does not hold up the interface.
    m_bus.asyncCall(call);
    askForHost();
}

void StatusNotifierItem::askForHost()
{
    // Set before the question goes out, because the answer counts only while the state is unknown.
    // If a host registers in between, the state is present by then and the late answer is dropped.
    setHost(Host::unknown);
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        // Deleted later rather than now, as the watcher is still emitting the signal that runs
        // this handler.
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        // A later answer (a host registered meanwhile, or the watcher went) stands.
        if (m_host != Host::unknown) {
            return;
        }
        // An error reply counts as absent, just as a plain false does.
        setHost(reply.isValid() && reply.value().variant().toBool() ? Host::present : Host::absent);
    });
}

void StatusNotifierItem::hostRegistered()
{
    setHost(Host::present);
}

void StatusNotifierItem::setHost(Host host)
{
    if (host == m_host) {
        return;
    }
    // Stored before the signal, since RadioTray::chooseIcon reads host() while handling it.
    m_host = host;
    Q_EMIT hostChanged();
}

#include "StatusNotifierItem.moc"
