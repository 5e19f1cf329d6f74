#include "catalogues/collections.h"

#include "catalogues/libros.h"
#include "catalogues/libros_print.h"

const std::vector<const catalogue::Catalogue*>& collectionCatalogues()
{
    static const std::vector<const catalogue::Catalogue*> all = { &booksCatalogue() };
    return all;
}

void registerCollections()
{
    for (const catalogue::Catalogue* desc : collectionCatalogues())
        catalogue::registerCatalogue(*desc);
    // What a collection adds beyond its window: its printing.
    registerBooksPrintEntries();
}
