#include "tavio/app/commands/execute_action.h"

#include <variant>

#include "tavio/app/commands/document_actions.h"
#include "tavio/app/commands/playback_actions.h"

namespace tavio {
namespace {

// The executors of the families still to come.
template <class Variant>
void execute(ActionContext&, Variant&) {}

}  // namespace

void execute_action(ActionContext& context, Action& action) {
  std::visit([&](auto& variant) { execute(context, variant); }, action);
}

}  // namespace tavio
