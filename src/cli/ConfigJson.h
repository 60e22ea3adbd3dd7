#pragma once

#include "ReaderConfig.h"

#include <QJsonObject>

// A configuration for scripts: every field, texts as Unicode strings.
QJsonObject configToJson(const ReaderConfig& cfg);
