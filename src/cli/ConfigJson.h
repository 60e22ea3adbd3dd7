#pragma once

#include "ReaderConfig.h"
#include "ReaderSession.h"

#include <QJsonObject>

// A configuration for scripts: every field, texts as Unicode strings.
QJsonObject configToJson(const ReaderConfig& cfg);
// Who answered, for scripts.
QJsonObject identityToJson(const ReaderIdentity& id);
