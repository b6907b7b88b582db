// A shader of the outside corpus: its comments are left out.
#version 430
layout(local_size_x = 1) in;
layout(packed) buffer BlockA {
   float a;
} blockA[3];
layout(packed) buffer BlockB {
   float a;
} blockB[2];
layout(packed) buffer BlockC {
   float a;
} blockC[2];
buffer Result {
   float result;
};
void main()
{
   result = blockA[1].a + blockB[0].a + blockC[1].a;
}
