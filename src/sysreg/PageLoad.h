#pragma once

#include <functional>

namespace tesk {

// A page load reads its settings at once and is filled again once the
// server has answered them; meanwhile another load may start (a version
// answer, the user picking a tab). The load asks this after its reads and
// stops when it returns false: the later load wins and the earlier one no
// longer writes its controls.
using LoadStillCurrent = std::function<bool()>;

} // namespace tesk
