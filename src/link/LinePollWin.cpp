#include "link/LinePoll.h"

#include <QSerialPort>
#include <QTimer>
#include <windows.h>

namespace {
// Often enough that a reply is taken within a few ms, seldom enough to cost nothing.
constexpr int kPollMs = 4;
// Bytes that waited this many looks while the port's own reading took nothing are stuck there.
constexpr int kStuckPolls = 3;
// How long a close waits for a read of its own that is still under way.
constexpr DWORD kCancelWaitMs = 100;

// Wine names itself through this export of ntdll.
bool runsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class QueuePoll final : public LinePoll {
public:
    QueuePoll(QSerialPort& port, std::function<void(QByteArray)> received,
              std::function<void()> lost)
        : m_port(port), m_received(std::move(received)), m_lost(std::move(lost)),
          m_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        // Whatever the port's own reading takes shows that it works.
        QObject::connect(&m_port, &QSerialPort::readyRead, &m_timer, [this] { m_stuck = 0; });
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        if (m_event)
            m_timer.start(kPollMs);
    }
    ~QueuePoll() override {
        if (m_reading && m_port.isOpen()) {
            ::CancelIoEx(m_port.handle(), &m_overlapped);
            ::WaitForSingleObject(m_event, kCancelWaitMs);
        }
        if (m_event)
            ::CloseHandle(m_event);
    }

private:
    void poll() {
        const HANDLE handle = m_port.handle();
        if (!m_port.isOpen() || handle == INVALID_HANDLE_VALUE)
            return;
        if (m_reading) {
            finishRead(handle);
            return;
        }
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(handle, &errors, &status)) {
            fail();
            return;
        }
        if (status.cbInQue == 0 || m_port.bytesAvailable() > 0) {
            m_stuck = 0;
            return;
        }
        if (++m_stuck < kStuckPolls)
            return;
        m_stuck = 0;
        startRead(handle, status.cbInQue);
    }

    // Never waits: a read that does not end at once is looked at again at the next poll.
    void startRead(HANDLE handle, DWORD count) {
        m_buffer.resize(static_cast<qsizetype>(count));
        m_overlapped = OVERLAPPED{};
        // The low bit keeps this read's completion out of the port's completion queue, which
        // belongs to the port's own reads.
        m_overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(m_event) | 1);
        ::ResetEvent(m_event);
        if (!::ReadFile(handle, m_buffer.data(), count, nullptr, &m_overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            fail();
            return;
        }
        m_reading = true;
        finishRead(handle);
    }

    void finishRead(HANDLE handle) {
        DWORD got = 0;
        if (!::GetOverlappedResult(handle, &m_overlapped, &got, FALSE)) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE)
                return;
            m_reading = false;
            return; // cancelled (the input was discarded) or failed: the next poll looks again
        }
        m_reading = false;
        if (got > 0)
            m_received(m_buffer.left(static_cast<qsizetype>(got)));
    }

    void fail() {
        m_timer.stop();
        m_lost();
    }

    QSerialPort& m_port;
    std::function<void(QByteArray)> m_received;
    std::function<void()> m_lost;
    HANDLE m_event;
    QTimer m_timer;
    int m_stuck = 0;
    bool m_reading = false;
    OVERLAPPED m_overlapped{};
    QByteArray m_buffer;
};
} // namespace

bool LinePoll::needed() {
    static const bool wine = runsUnderWine();
    return wine;
}

std::unique_ptr<LinePoll> LinePoll::create(QSerialPort& port,
                                           std::function<void(QByteArray)> received,
                                           std::function<void()> lost) {
    if (!needed())
        return nullptr;
    return std::make_unique<QueuePoll>(port, std::move(received), std::move(lost));
}
