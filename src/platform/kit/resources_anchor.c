/* Defines one global integer, kestrova_resources_anchor, set to zero. */
int kestrova_resources_anchor = 0;
