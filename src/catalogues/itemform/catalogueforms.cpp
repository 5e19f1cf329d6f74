#include "catalogues/itemform/catalogueforms.h"

namespace itemform {

const CatalogueForm& catalogueForm(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Books: {
        static const CatalogueForm books = describeForm<ItemKind::Books>();
        return books;
    }
    case ItemKind::Discs: {
        static const CatalogueForm discs = describeForm<ItemKind::Discs>();
        return discs;
    }
    case ItemKind::Videos: {
        static const CatalogueForm videos = describeForm<ItemKind::Videos>();
        return videos;
    }
    case ItemKind::Software:
        break;
    }
    static const CatalogueForm software = describeForm<ItemKind::Software>();
    return software;
}

} // namespace itemform
