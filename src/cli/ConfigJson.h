#pragma once

#include "config/model/ReaderConfig.h"
#include "config/reader/ReaderSession.h"

#include <QJsonObject>

// A configuration for scripts: every field, texts as Unicode strings. The reader's bytes are
// Windows-1252 wherever they appear (configuration, identity), so one byte reads the same
// everywhere.
QJsonObject configToJson(const ReaderConfig& cfg);
// Who answered, for scripts.
QJsonObject identityToJson(const ReaderIdentity& id);
