#include "link/SystemPortWatch.h"

std::unique_ptr<SystemPortWatch> SystemPortWatch::create(QObject*) {
    return nullptr;
}
