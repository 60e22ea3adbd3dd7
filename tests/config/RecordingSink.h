#pragma once

#include "MessageSink.h"

#include <vector>

// Keeps every progress line for the test to look at.
class RecordingSink : public MessageSink {
public:
    void ShowMsg(const QByteArray& szMessage) override { lines.push_back(szMessage); }
    std::vector<QByteArray> lines;
};
