// placeholder so the layer library has a source until the core lands
