// The screenshot portal over D-Bus: a Screenshot request, its Response signal, and the picture
// file it names.
#include "platform/qt/ScreenshotPortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace vellorin {

namespace {

const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Screenshot";
constexpr int kAnswerTimeoutMs = 120000; // the user may be asked for permission first

// Catches the Response signal of one request.
class ResponseCatcher : public QObject {
    Q_OBJECT
  public:
    uint Response = 2; // 0 done, 1 cancelled by the user, 2 ended otherwise
    QVariantMap Results;
    bool Arrived = false;
    QEventLoop Loop;

  public slots:
    void OnResponse(uint response, const QVariantMap& results) {
        Response = response;
        Results = results;
        Arrived = true;
        Loop.quit();
    }
};

// The object path the portal gives a request with `token`, known before the call so that the
// answer cannot arrive before we listen for it.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1); // ":1.42" -> "1.42" -> "1_42"
    sender.replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

bool ScreenshotPortalAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Reading the interface's version starts the portal when it is only activatable.
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
    get << QString(kInterface) << QString("version");
    const QDBusMessage answer = bus.call(get, QDBus::Block, 3000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

QImage TakePortalScreenshot(QString& error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = QObject::tr("There is no session bus to reach the desktop's screenshot portal.");
        return {};
    }
    const QString token = QStringLiteral("vellorin%1").arg(QRandomGenerator::global()->generate());
    ResponseCatcher catcher;
    const QString path = RequestPath(bus, token);
    bus.connect(kService, path, "org.freedesktop.portal.Request", "Response", &catcher,
                SLOT(OnResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Screenshot");
    QVariantMap options{{"handle_token", token}, {"interactive", false}, {"modal", true}};
    call << QString() << options;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(kService, path, "org.freedesktop.portal.Request", "Response", &catcher,
                       SLOT(OnResponse(uint, QVariantMap)));
        error = QObject::tr("The desktop's screenshot portal did not answer: %1").arg(answer.errorMessage());
        return {};
    }
    if (!catcher.Arrived) {
        QTimer::singleShot(kAnswerTimeoutMs, &catcher.Loop, &QEventLoop::quit);
        catcher.Loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    bus.disconnect(kService, path, "org.freedesktop.portal.Request", "Response", &catcher,
                   SLOT(OnResponse(uint, QVariantMap)));
    if (!catcher.Arrived) {
        error = QObject::tr("The desktop's screenshot portal gave no picture in time.");
        return {};
    }
    if (catcher.Response != 0) {
        error = QObject::tr("The desktop did not allow taking a picture of the screen.");
        return {};
    }
    const QUrl uri(catcher.Results.value("uri").toString());
    QImage picture;
    if (!uri.isLocalFile() || !picture.load(uri.toLocalFile())) {
        error = QObject::tr("The screenshot portal's picture could not be read.");
        return {};
    }
    return picture;
}

} // namespace vellorin

#include "ScreenshotPortal.moc"
