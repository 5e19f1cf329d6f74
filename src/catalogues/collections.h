// Every collection's description in one list, and the one call that defines
// the entry points of all of them. A new collection window is a description
// (a module such as libros.h) plus a line in collections.cpp.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

#include <vector>

// The descriptions of every collection window, in ribbon order. They live
// for the whole program.
const std::vector<const catalogue::Catalogue*>& collectionCatalogues();

// Registers every collection's description (catalogue::registerCatalogue),
// which defines its entry points by name. Called once at start-up.
void registerCollections();
