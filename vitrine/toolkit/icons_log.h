/*
 * Declares the log category the icon sources share, defined in icons.cpp.
 */
#pragma once
#include <QLoggingCategory>

namespace vitrine {
Q_DECLARE_LOGGING_CATEGORY(lcIcons)
} // namespace vitrine
