import phong;
