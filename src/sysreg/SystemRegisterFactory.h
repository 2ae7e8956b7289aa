#pragma once

#include "sysreg/SystemRegisterServices.h"

#include <functional>
#include <memory>

class QWidget;

namespace tesk {

class CallListModel;
class TfrmSystreg;
class UpdateClient;

// The real settings dialog "Systemregister" over the program's parts:
// `services` as far as the caller fills them; the resource numbers of the
// current call list come from `model`, the update client's state through
// `update` (reached when the dialog needs it, null while there is none).
std::unique_ptr<TfrmSystreg> CreateSystemRegister(SystemRegisterServices services, const CallListModel& model,
                                                  std::function<UpdateClient*()> update, QWidget* parent);

} // namespace tesk
