/*
 * Save As needs save materials that are not Refused; saving in place needs that and a document
 * whose from_tvd3 flag is set.
 */
#include "tavio/app/core/save_permissions.h"

#include <variant>

#include "datasource/loading/loaded_document.h"
#include "tavio/app/core/app.h"

namespace tavio {

SavePermissions save_permissions(const datasource::LoadedDocument& document) {
  SavePermissions permissions;
  permissions.save_as = !std::holds_alternative<datasource::Refused>(document.save_materials);
  permissions.in_place = permissions.save_as && document.from_tvd3;
  return permissions;
}

SavePermissions save_permissions(const App& app) {
  if (!app.document || !app.document->model.analysis.document) return {};
  return save_permissions(*app.document->model.analysis.document);
}

}  // namespace tavio
