#include "link/SerialCommMap.h"
#include "link/SystemPortWatch.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QThread>
#include <QWinEventNotifier>
#include <windows.h>

namespace {
// The device notification of a window: WM_DEVICECHANGE with a port arrival or removal.
constexpr UINT kDeviceChange = 0x0219;
constexpr WPARAM kArrival = 0x8000;
constexpr WPARAM kRemoveComplete = 0x8004;
constexpr DWORD kDeviceTypePort = 3;
struct BroadcastHeader { // what every device notification starts with
    DWORD size;
    DWORD deviceType;
    DWORD reserved;
};

class WindowsPortWatch final : public SystemPortWatch, public QAbstractNativeEventFilter {
public:
    explicit WindowsPortWatch(QObject* parent)
        : SystemPortWatch(parent), m_event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        // A window's messages arrive on the program's main thread; a link on a thread of its
        // own (a scan of several ports) hears of changes through the map alone.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            app->installNativeEventFilter(this);
            m_filtering = true;
        }
        if (m_event &&
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, SerialCommMap::kKeyPath, 0, KEY_NOTIFY, &m_key) ==
                ERROR_SUCCESS &&
            arm()) {
            m_notifier = std::make_unique<QWinEventNotifier>(m_event);
            connect(m_notifier.get(), &QWinEventNotifier::activated, this, [this] {
                arm();
                emit changed();
            });
        }
    }
    ~WindowsPortWatch() override {
        if (m_filtering && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        m_notifier.reset();
        if (m_key)
            ::RegCloseKey(m_key);
        if (m_event)
            ::CloseHandle(m_event);
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != kDeviceChange ||
            (msg->wParam != kArrival && msg->wParam != kRemoveComplete) || !msg->lParam)
            return false;
        const auto* header = reinterpret_cast<const BroadcastHeader*>(msg->lParam);
        if (header->deviceType == kDeviceTypePort)
            emit changed();
        return false;
    }

private:
    // One change of the map's values signals the event once; asked again after each.
    bool arm() {
        return ::RegNotifyChangeKeyValue(m_key, FALSE,
                                         REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                         m_event, TRUE) == ERROR_SUCCESS;
    }

    HANDLE m_event;
    bool m_filtering = false;
    HKEY m_key = nullptr;
    std::unique_ptr<QWinEventNotifier> m_notifier;
};
} // namespace

std::unique_ptr<SystemPortWatch> SystemPortWatch::create(QObject* parent) {
    return std::make_unique<WindowsPortWatch>(parent);
}
