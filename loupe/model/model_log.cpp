/*
 * Defines the loupe.model logging category, with info as its default threshold.
 */
#include "loupe/model/model_log.h"

namespace loupe {
Q_LOGGING_CATEGORY(lcModel, "loupe.model", QtInfoMsg)
}
