import unlit;
