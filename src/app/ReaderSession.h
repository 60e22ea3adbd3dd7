#pragma once

// Stand-in for the shared reader session until it is on main; same interface, same set-up.
#include "MessageSink.h"
#include "ucCOMM.h"

class ReaderSession {
public:
    static constexpr char kPattern[] = "TKL*482*";
    static constexpr char kSpeeds[] = "2400,4800,9600,14400,19200";
    static constexpr char kNotFound[] = "not found TKL-482";

    explicit ReaderSession(ucCOMM& link, MessageSink* sink = nullptr) : m_link(link) {
        (void)sink;
        m_link.CommandInterval = 8;
        m_link.ByteInterval = 0;
    }
    bool scan() {
        m_link.setMSCommMode(false);
        return m_link.AutoScan(kPattern, true, kSpeeds);
    }
    QByteArray portLabel() const {
        return "COM" + QByteArray::number(m_link.CommPort()) + " with " + m_link.Settings();
    }

private:
    ucCOMM& m_link;
};
