#pragma once

#include "config/reader/MessageSink.h"

#include <vector>

// Keeps every progress line and fraction for the test to look at.
class RecordingSink : public MessageSink {
public:
    void ShowMsg(const QByteArray& szMessage) override { lines.push_back(szMessage); }
    void showProgress(double fraction) override { progress.push_back(fraction); }
    std::vector<QByteArray> lines;
    std::vector<double> progress;
};
