/*
 * Turns a view's rule into the matching media request builder, and collects the header's readers
 * so they can be walked as one list.
 */
#include "config/outside_address.h"

MediaRequest OutsideAddressReader::read(const QString& address,
                                        const std::optional<QString>& token) const {
  switch (rule) {
    case OutsideAddressRule::serverOrWeb:
      return outsideMediaRequest(address, token);
    case OutsideAddressRule::serverFile:
      break;
  }
  return buildMediaRequest(address, token);
}

namespace outside_address {

const std::vector<const OutsideAddressReader*>& readers() {
// Only the name is used here: each entry becomes the address of its constant.
#define ORVIK_OUTSIDE_ADDRESS_LIST(name, view, rule) &name,
  static const std::vector<const OutsideAddressReader*> all = {
      ORVIK_OUTSIDE_ADDRESS_READERS(ORVIK_OUTSIDE_ADDRESS_LIST)};
#undef ORVIK_OUTSIDE_ADDRESS_LIST
  return all;
}

}  // namespace outside_address
