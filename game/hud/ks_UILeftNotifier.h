#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/ui/text.h"

namespace zorn::game {

// One left-side notifier line.
class ks_UILeftNotifier : public engine::Component {
 public:
  engine::Ref<ui::Text> m_Text;

  // Shows `t`; the line's object goes `time` seconds later.
  void SetInfo(const std::string& t, float time);
};

}  // namespace zorn::game
