#pragma once

// One topic as its screen shows it, loaded per uid: none when the topic is
// gone or dismissed. The screen invalidates it after each of its changes.

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"
#include "features/topics/domain/topic_detail_data.h"

#include <optional>

namespace velkaris {

using TopicDetailValue = std::optional<TopicDetailData>;

extern const ProviderFamily<AsyncNotifier<TopicDetailValue>, QString> topicDetailProvider;

} // namespace velkaris
