#include "catalogues/collections.h"

#include "catalogues/canciones.h"
#include "catalogues/discos.h"
#include "catalogues/internet.h"
#include "catalogues/internet_exchange.h"
#include "catalogues/libros.h"
#include "catalogues/prestamos.h"
#include "catalogues/prestamos_print.h"
#include "catalogues/printentries.h"
#include "catalogues/software.h"
#include "catalogues/videos.h"

const std::vector<const catalogue::Catalogue*>& collectionCatalogues()
{
    static const std::vector<const catalogue::Catalogue*> all = [] {
        std::vector<const catalogue::Catalogue*> list = {
            &booksCatalogue(),
            &discsCatalogue(),
            &songsCatalogue(),
            &videosCatalogue(),
            &softwareCatalogue(),
            &internetCatalogue(),
        };
        // The loan book, one window per kind, comes last on each ribbon tab.
        for (const catalogue::Catalogue* loans : loanCatalogues())
            list.push_back(loans);
        return list;
    }();
    return all;
}

void registerCollections()
{
    for (const catalogue::Catalogue* desc : collectionCatalogues())
        catalogue::registerCatalogue(*desc);
    // What a collection adds beyond its window: its printing, and the loan
    // book's own keys, returns and start-up repair.
    registerCataloguePrintEntries();
    registerLoanBookEntries();
    registerLoansPrintEntries();
    registerInternetExchangeEntries();
}
