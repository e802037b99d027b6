/*
 * Forwards the text unchanged to VelkarisLog under one fixed tag.
 */
#include "core/blockchain/velkaris_debug_print.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

void velkarisDebugPrint(const QString& text) { VelkarisLog::i(QStringLiteral("App"), text); }

} // namespace velkaris
