/*
 * Passes a menu text's id straight to the string table.
 */
#include "views/menu_texts.h"

#include "core/string_table.h"

namespace menus {

const char* MenuText(UWord id) {
  return string_table::Text(id);
}

}  // namespace menus
