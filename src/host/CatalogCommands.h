#pragma once

#include <QUrl>

namespace quolm::host {

class CommandBus;

// `read_brand_catalog`: the website store's products as the catalog JSON
// text, read afresh on every call from the store on websiteOrigin. Only the
// main window may call it; a missing or null `locale` reads the English
// catalog.
void registerCatalogCommands(CommandBus &bus, const QUrl &websiteOrigin);

} // namespace quolm::host
