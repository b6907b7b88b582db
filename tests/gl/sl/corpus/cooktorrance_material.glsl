import pbr_material;
