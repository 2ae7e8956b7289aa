/*
 * Builds the real settings dialog from the caller's services, replacing three of their functions.
 * The resource numbers are read from the model each time they are asked for. The update client's
 * version and clearing are reached through `update`, and they give an empty text or do nothing
 * while no client is there.
 */
#include "sysreg/SystemRegisterFactory.h"

#include "common/UpdateClient.h"
#include "display/connection/CallListModel.h"
#include "sysreg/TfrmSystreg.h"

namespace tesk {

std::unique_ptr<TfrmSystreg> CreateSystemRegister(SystemRegisterServices services, const CallListModel& model,
                                                  std::function<UpdateClient*()> update, QWidget* parent)
{
    // The model is captured by reference, so it must outlive every call of this function.
    services.callListLopnrs = [&model] {
        QList<int> lopnrs;
        for (const auto& call : model.CallList)
            lopnrs << call->CallLopnr;
        return lopnrs;
    };
    services.update.UpdateServerVersion = [update] {
        const UpdateClient* client = update ? update() : nullptr;
        return client ? client->UpdateServerVersion() : QString();
    };
    services.update.clearUpdateServerVersion = [update] {
        if (UpdateClient* client = update ? update() : nullptr)
            client->ClearUpdateServerVersion();
    };
    return std::make_unique<TfrmSystreg>(std::move(services), parent);
}

} // namespace tesk
