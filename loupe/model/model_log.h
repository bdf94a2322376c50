#pragma once
// The data model's logging category: what the host operations leave behind when a clean-up
// step fails (a final drop, a removal), never a secret.

#include <QLoggingCategory>

namespace loupe {
Q_DECLARE_LOGGING_CATEGORY(lcModel)
}
