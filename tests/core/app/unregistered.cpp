// A program that links the frame's main but registers no application class.
