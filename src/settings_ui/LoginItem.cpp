#include "settings_ui/LoginItem.hpp"

namespace sliverine {

bool loginItemEnabled() { return false; }
std::optional<std::string> setLoginItemRegistered(bool) { return std::string("The login item service is not available."); }

}  // namespace sliverine
