#pragma once
// The router endpoint ("/router?<query>"): checks the application key and the
// signature, decodes the parameters and runs the named method. Every outcome is a
// JSON object: the method's reply or an error object {"code", "message"}.
#include <json/value.h>

#include <string>
#include <string_view>

#include "server/game_catalogue.h"
#include "server/router_call.h"
#include "server/service_store.h"
#include "server/upgrade_config.h"

namespace Lumoba::Server {

class Router {
  public:
    // `publicBase` ("http://127.0.0.1:18080") turns the service's own paths into the
    // absolute addresses that clients download from (game icons, update packages).
    Router(ServiceStore& store, const GameCatalogue& catalogue, const UpgradeConfig& upgrade,
           std::string publicBase);

    // Safe to call from several threads at once.
    Json::Value Handle(std::string_view rawQuery) const;

  private:
    Json::Value Run(const RouterCall& call) const;

    Json::Value VersionGet(const RouterCall& call) const;
    Json::Value VersionCheck(const RouterCall& call) const;
    Json::Value Register(const RouterCall& call) const;
    Json::Value HasUserName(const RouterCall& call) const;
    Json::Value HasNickName(const RouterCall& call) const;
    Json::Value GetName(const RouterCall& call) const;
    Json::Value AvatarGet(const RouterCall& call) const;

    // Account and group methods (account_methods.cpp).
    Json::Value AccountGet(const RouterCall& call) const;
    Json::Value AccountSave(const RouterCall& call) const;
    Json::Value AccountUpdate(const RouterCall& call) const;
    Json::Value AccountDelete(const RouterCall& call) const;
    Json::Value GroupSave(const RouterCall& call) const;
    Json::Value GroupUpdate(const RouterCall& call) const;
    Json::Value GroupDelete(const RouterCall& call) const;

    ServiceStore& m_store;
    const GameCatalogue& m_catalogue;
    const UpgradeConfig& m_upgrade;
    std::string m_publicBase;
};

}  // namespace Lumoba::Server
