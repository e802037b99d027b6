#pragma once

// Runs a topic action started from a button (star, dismiss, restore, merge)
// to its end without anybody waiting for it; a failure is logged and the
// screens keep their state until the next refresh.

#include <QCoroTask>
#include <QString>

namespace velkaris {

class TopicActionRunner {
public:
    static void run(QCoro::Task<> task, QString what);
};

} // namespace velkaris
