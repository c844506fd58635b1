#include "config/config.h"

#include <exception>

#include "config/build_settings.h"

namespace tavelin::config {

Context generated_context() {
  Context context;
  context.identifier = "com.tavelin.tracker";
  context.product_name = "Tavelin";
  context.package.name = "tavelin-tracker";
  context.package.version = {kVersionMajor, kVersionMinor, kVersionPatch, kVersionText};
  context.package.description = "Tavelin desktop time tracker";
  context.package.authors = "";

  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = context.product_name;
  main.width = 360;
  main.height = 640;
  main.resizable = false;
  main.transparent = true;
  main.visible = false;
  main.decorations = false;
  main.always_on_top = true;
  main.skip_taskbar = true;
  main.shadow = false;
  main.focus = true;
  context.windows.push_back(std::move(main));

  context.updater.endpoints = {kUpdateEndpoint};
  context.updater.pubkey = kUpdatePubkey;
  context.updater.windows_install_mode = "passive";

  context.assets = embedded_assets();
  context.window_icon_png = window_icon_png();
  return context;
}

Result<Context> context_thread_body() {
  try {
    return generated_context();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tavelin::config
