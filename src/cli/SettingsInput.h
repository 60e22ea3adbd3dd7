#pragma once

#include "ReaderConfig.h"

#include <QString>

// A settings file bound for a reader, checked whole before any reader is touched: it must be
// readable, at most a settings file's size, hold every setting (nothing is made up for a
// missing key) and every value must fit its registers. False after naming every problem on
// stderr, and "nothing written".
bool loadSettingsForReader(const QString& path, ReaderConfig& cfg);
