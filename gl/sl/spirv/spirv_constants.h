/*
 * Gives names to the numbers that make up a SPIR-V module: opcodes, the enumerants and masks used
 * as operands, and the instruction numbers of the GLSL extended set. The enums are unscoped, so
 * their names land directly in the SpirV namespace and the prefixes keep them apart. The values
 * are fixed by the format and have gaps, so each is written out and none may be renumbered.
 */
#ifndef QOR_GL_SL_SPIRV_SPIRV_CONSTANTS_H
#define QOR_GL_SL_SPIRV_SPIRV_CONSTANTS_H

#include <cstdint>

namespace Qor {
namespace GL {
namespace SL {
namespace SpirV {

/* The numbers of the binary form, kept here so that the compiler needs no
outside header.  Every enumerator is named as in the published grammar, which
a test compares them with. */

/** The first word of every module, read as a native integer. */
const std::uint32_t MagicNumber = 0x07230203;

// An opcode fills the low half of an instruction's first word, with the word count in the high
// half, hence the 16 bits.
enum Op: std::uint16_t
{
	OpNop = 0,
	OpUndef = 1,
	OpName = 5,
	OpMemberName = 6,
	OpExtInstImport = 11,
	// Its operands include the id of the set from OpExtInstImport and the number of an instruction
	// in that set, such as one from GLSLstd450.
	OpExtInst = 12,
	OpMemoryModel = 14,
	OpEntryPoint = 15,
	OpExecutionMode = 16,
	OpCapability = 17,
	// A non-aggregate type may be declared only once in a module, so its id has to be reused.
	OpTypeVoid = 19,
	OpTypeBool = 20,
	OpTypeInt = 21,
	OpTypeFloat = 22,
	OpTypeVector = 23,
	// Built from a column vector type and a column count, the same order in which the constant
	// evaluator keeps components.
	OpTypeMatrix = 24,
	OpTypeImage = 25,
	OpTypeSampler = 26,
	OpTypeSampledImage = 27,
	OpTypeArray = 28,
	OpTypeRuntimeArray = 29,
	OpTypeStruct = 30,
	OpTypePointer = 32,
	OpTypeFunction = 33,
	OpConstantTrue = 41,
	OpConstantFalse = 42,
	OpConstant = 43,
	OpConstantComposite = 44,
	OpSpecConstantTrue = 48,
	OpSpecConstantFalse = 49,
	OpSpecConstant = 50,
	OpSpecConstantComposite = 51,
	// Takes the opcode of the operation to perform as an operand; this is the form that
	// SpirVConstantForm looks for in operations on specialisation constants.
	OpSpecConstantOp = 52,
	OpFunction = 54,
	OpFunctionParameter = 55,
	OpFunctionEnd = 56,
	OpFunctionCall = 57,
	OpVariable = 59,
	OpLoad = 61,
	OpStore = 62,
	OpAccessChain = 65,
	OpInBoundsAccessChain = 66,
	OpPtrAccessChain = 67,
	OpInBoundsPtrAccessChain = 70,
	OpDecorate = 71,
	OpMemberDecorate = 72,
	// The dynamic forms take their index as an id, whereas OpCompositeExtract and
	// OpCompositeInsert need literal indices.
	OpVectorExtractDynamic = 77,
	OpVectorInsertDynamic = 78,
	// Literal indices count through both vectors in turn: with two vec4 operands, 4 is the first
	// component of the second.
	OpVectorShuffle = 79,
	OpCompositeConstruct = 80,
	OpCompositeExtract = 81,
	OpCompositeInsert = 82,
	OpCopyObject = 83,
	OpTranspose = 84,
	// Implicit forms take the level of detail from derivatives, explicit ones from an image
	// operand.
	OpImageSampleImplicitLod = 87,
	OpImageSampleExplicitLod = 88,
	OpImageSampleDrefImplicitLod = 89,
	OpImageSampleDrefExplicitLod = 90,
	OpImageFetch = 95,
	OpImageRead = 98,
	OpImageWrite = 99,
	OpImage = 100,
	OpImageQuerySizeLod = 103,
	OpImageQuerySize = 104,
	OpImageQueryLod = 105,
	OpImageQueryLevels = 106,
	OpImageQuerySamples = 107,
	OpConvertFToU = 109,
	OpConvertFToS = 110,
	OpConvertSToF = 111,
	OpConvertUToF = 112,
	// Keeps the bits and changes only the type: a 32-bit -1 becomes 4294967295 as unsigned.
	OpBitcast = 124,
	OpSNegate = 126,
	OpFNegate = 127,
	OpIAdd = 128,
	OpFAdd = 129,
	OpISub = 130,
	OpFSub = 131,
	OpIMul = 132,
	OpFMul = 133,
	OpUDiv = 134,
	OpSDiv = 135,
	OpFDiv = 136,
	OpUMod = 137,
	// The sign of the result follows the divisor, here and in OpFMod: -7 and 3 give 2.
	OpSMod = 139,
	OpFMod = 141,
	OpVectorTimesScalar = 142,
	OpMatrixTimesScalar = 143,
	OpVectorTimesMatrix = 144,
	OpMatrixTimesVector = 145,
	OpMatrixTimesMatrix = 146,
	OpOuterProduct = 147,
	OpDot = 148,
	OpAny = 154,
	OpAll = 155,
	OpIsNan = 156,
	OpIsInf = 157,
	OpLogicalEqual = 164,
	OpLogicalNotEqual = 165,
	OpLogicalOr = 166,
	OpLogicalAnd = 167,
	OpLogicalNot = 168,
	OpSelect = 169,
	OpIEqual = 170,
	OpINotEqual = 171,
	OpUGreaterThan = 172,
	OpSGreaterThan = 173,
	OpUGreaterThanEqual = 174,
	OpSGreaterThanEqual = 175,
	OpULessThan = 176,
	OpSLessThan = 177,
	OpULessThanEqual = 178,
	OpSLessThanEqual = 179,
	// Ordered comparisons are false when an operand is NaN. That includes OpFOrdNotEqual, which is
	// then not the opposite of OpFOrdEqual.
	OpFOrdEqual = 180,
	OpFOrdNotEqual = 182,
	OpFOrdLessThan = 184,
	OpFOrdGreaterThan = 186,
	OpFOrdLessThanEqual = 188,
	OpFOrdGreaterThanEqual = 190,
	// The logical shift fills with zeros, the arithmetic one with the sign bit: a 32-bit -8
	// shifted by 1 gives 2147483644 or -4.
	OpShiftRightLogical = 194,
	OpShiftRightArithmetic = 195,
	OpShiftLeftLogical = 196,
	OpBitwiseOr = 197,
	OpBitwiseXor = 198,
	OpBitwiseAnd = 199,
	OpNot = 200,
	OpBitFieldInsert = 201,
	OpBitFieldSExtract = 202,
	OpBitFieldUExtract = 203,
	OpBitReverse = 204,
	OpBitCount = 205,
	OpDPdx = 207,
	OpDPdy = 208,
	OpFwidth = 209,
	OpDPdxFine = 210,
	OpDPdyFine = 211,
	OpFwidthFine = 212,
	OpDPdxCoarse = 213,
	OpDPdyCoarse = 214,
	OpFwidthCoarse = 215,
	OpEmitVertex = 218,
	OpEndPrimitive = 219,
	OpPhi = 245,
	// A merge instruction must come directly before the branch that ends its block.
	OpLoopMerge = 246,
	OpSelectionMerge = 247,
	OpLabel = 248,
	// From here to OpUnreachable each instruction ends a block, and the next block has to begin
	// with OpLabel.
	OpBranch = 249,
	OpBranchConditional = 250,
	OpSwitch = 251,
	OpKill = 252,
	OpReturn = 253,
	OpReturnValue = 254,
	OpUnreachable = 255,
	OpCopyLogical = 400
};

// A module has to declare the capabilities its instructions and operands need. Some imply others:
// Geometry and Tessellation bring in Shader, which brings in Matrix.
enum Capability: std::int32_t
{
	CapabilityMatrix = 0,
	CapabilityShader = 1,
	CapabilityGeometry = 2,
	CapabilityTessellation = 3,
	CapabilityStorageImageMultisample = 27,
	CapabilityClipDistance = 32,
	CapabilityImageCubeArray = 34,
	CapabilitySampleRateShading = 35,
	CapabilitySampled1D = 43,
	CapabilityImage1D = 44,
	CapabilitySampledCubeArray = 45,
	CapabilityImageMSArray = 48,
	CapabilityStorageImageExtendedFormats = 49,
	CapabilityImageQuery = 50,
	CapabilityDerivativeControl = 51,
	CapabilityInterpolationFunction = 52
};

enum AddressingModel: std::uint32_t
{
	AddressingModelLogical = 0
};

enum MemoryModel: std::uint32_t
{
	MemoryModelGLSL450 = 1
};

enum ExecutionModel: std::uint32_t
{
	ExecutionModelVertex = 0,
	ExecutionModelTessellationControl = 1,
	ExecutionModelTessellationEvaluation = 2,
	ExecutionModelGeometry = 3,
	ExecutionModelFragment = 4,
	ExecutionModelGLCompute = 5
};

enum ExecutionMode: std::uint32_t
{
	// Some modes carry literals: Invocations and OutputVertices one, LocalSize three.
	ExecutionModeInvocations = 0,
	ExecutionModeSpacingEqual = 1,
	ExecutionModeSpacingFractionalEven = 2,
	ExecutionModeSpacingFractionalOdd = 3,
	ExecutionModeVertexOrderCw = 4,
	ExecutionModeVertexOrderCcw = 5,
	ExecutionModeOriginUpperLeft = 7,
	ExecutionModeOriginLowerLeft = 8,
	// Needed by a fragment shader that writes its own depth.
	ExecutionModeDepthReplacing = 12,
	ExecutionModeLocalSize = 17,
	ExecutionModeInputPoints = 19,
	ExecutionModeInputLines = 20,
	ExecutionModeInputLinesAdjacency = 21,
	ExecutionModeTriangles = 22,
	ExecutionModeInputTrianglesAdjacency = 23,
	ExecutionModeQuads = 24,
	ExecutionModeIsolines = 25,
	ExecutionModeOutputVertices = 26,
	ExecutionModeOutputPoints = 27,
	ExecutionModeOutputLineStrip = 28,
	ExecutionModeOutputTriangleStrip = 29
};

enum StorageClass: std::uint32_t
{
	// Holds opaque objects such as samplers and images, while uniform blocks use
	// StorageClassUniform.
	StorageClassUniformConstant = 0,
	StorageClassInput = 1,
	StorageClassUniform = 2,
	StorageClassOutput = 3,
	StorageClassPrivate = 6,
	StorageClassFunction = 7,
	StorageClassPushConstant = 9,
	StorageClassStorageBuffer = 12
};

enum Decoration: std::uint32_t
{
	// Carries the number that a constant_id layout gives to a specialisation constant.
	DecorationSpecId = 1,
	DecorationBlock = 2,
	// Matrix order and stride describe a struct member in memory; a loaded matrix is a set of
	// columns either way.
	DecorationRowMajor = 4,
	DecorationColMajor = 5,
	DecorationArrayStride = 6,
	DecorationMatrixStride = 7,
	DecorationBuiltIn = 11,
	DecorationNoPerspective = 13,
	DecorationFlat = 14,
	DecorationPatch = 15,
	DecorationCentroid = 16,
	DecorationSample = 17,
	DecorationLocation = 30,
	DecorationBinding = 33,
	DecorationDescriptorSet = 34,
	DecorationOffset = 35
};

enum BuiltIn: std::uint32_t
{
	BuiltInPosition = 0,
	BuiltInPointSize = 1,
	BuiltInClipDistance = 3,
	// OpenGL's vertex and instance numbers; Vulkan uses VertexIndex and InstanceIndex, which are
	// different built-ins.
	BuiltInVertexId = 5,
	BuiltInInstanceId = 6,
	BuiltInPrimitiveId = 7,
	BuiltInInvocationId = 8,
	BuiltInLayer = 9,
	BuiltInTessLevelOuter = 11,
	BuiltInTessLevelInner = 12,
	BuiltInTessCoord = 13,
	BuiltInPatchVertices = 14,
	BuiltInFragCoord = 15,
	BuiltInPointCoord = 16,
	BuiltInFrontFacing = 17,
	BuiltInSampleId = 18,
	BuiltInSamplePosition = 19,
	BuiltInFragDepth = 22,
	BuiltInNumWorkgroups = 24,
	BuiltInWorkgroupSize = 25,
	BuiltInWorkgroupId = 26,
	BuiltInLocalInvocationId = 27,
	BuiltInGlobalInvocationId = 28,
	BuiltInLocalInvocationIndex = 29
};

enum Dim: std::uint32_t
{
	Dim1D = 0,
	Dim2D = 1,
	Dim3D = 2,
	DimCube = 3
};

enum ImageFormat: std::uint32_t
{
	ImageFormatUnknown = 0,
	ImageFormatRgba32f = 1,
	ImageFormatRgba16f = 2,
	ImageFormatR32f = 3,
	ImageFormatRgba8 = 4,
	ImageFormatRgba8Snorm = 5,
	ImageFormatRg32f = 6,
	ImageFormatRg16f = 7,
	ImageFormatR16f = 9,
	ImageFormatRgba16 = 10,
	ImageFormatRg16 = 12,
	ImageFormatRg8 = 13,
	ImageFormatR16 = 14,
	ImageFormatR8 = 15,
	ImageFormatRgba16Snorm = 16,
	ImageFormatRg16Snorm = 17,
	ImageFormatRg8Snorm = 18,
	ImageFormatR16Snorm = 19,
	ImageFormatR8Snorm = 20
};

// This enum and the two after it are bit masks, where zero gives no hint to the driver.
enum FunctionControl: std::uint32_t
{
	FunctionControlNone = 0
};

enum SelectionControl: std::uint32_t
{
	SelectionControlNone = 0
};

enum LoopControl: std::uint32_t
{
	LoopControlNone = 0
};

// Bits of a mask; the operands they announce follow it in order from the lowest bit.
enum ImageOperands: std::uint32_t
{
	ImageOperandsLod = 0x2,
	ImageOperandsSample = 0x40
};

/** Instruction numbers of the GLSL.std.450 extended set. */
enum GLSLstd450: std::uint32_t
{
	// Round may take halves either way, while RoundEven turns both 1.5 and 2.5 into 2.
	GLSLstd450Round = 1,
	GLSLstd450RoundEven = 2,
	GLSLstd450Trunc = 3,
	GLSLstd450FAbs = 4,
	GLSLstd450SAbs = 5,
	GLSLstd450FSign = 6,
	GLSLstd450SSign = 7,
	GLSLstd450Floor = 8,
	GLSLstd450Ceil = 9,
	GLSLstd450Fract = 10,
	GLSLstd450Radians = 11,
	GLSLstd450Degrees = 12,
	GLSLstd450Sin = 13,
	GLSLstd450Cos = 14,
	GLSLstd450Tan = 15,
	GLSLstd450Asin = 16,
	GLSLstd450Acos = 17,
	GLSLstd450Atan = 18,
	GLSLstd450Sinh = 19,
	GLSLstd450Cosh = 20,
	GLSLstd450Tanh = 21,
	GLSLstd450Asinh = 22,
	GLSLstd450Acosh = 23,
	GLSLstd450Atanh = 24,
	// Takes y before x, as the two-argument atan of GLSL does.
	GLSLstd450Atan2 = 25,
	GLSLstd450Pow = 26,
	GLSLstd450Exp = 27,
	GLSLstd450Log = 28,
	GLSLstd450Exp2 = 29,
	GLSLstd450Log2 = 30,
	GLSLstd450Sqrt = 31,
	GLSLstd450InverseSqrt = 32,
	GLSLstd450Determinant = 33,
	GLSLstd450MatrixInverse = 34,
	// The prefix F, U or S must fit the operand type; a signed comparison would order large
	// unsigned values wrongly.
	GLSLstd450FMin = 37,
	GLSLstd450UMin = 38,
	GLSLstd450SMin = 39,
	GLSLstd450FMax = 40,
	GLSLstd450UMax = 41,
	GLSLstd450SMax = 42,
	GLSLstd450FClamp = 43,
	GLSLstd450UClamp = 44,
	GLSLstd450SClamp = 45,
	GLSLstd450FMix = 46,
	GLSLstd450Step = 48,
	GLSLstd450SmoothStep = 49,
	GLSLstd450Fma = 50,
	GLSLstd450Length = 66,
	GLSLstd450Distance = 67,
	GLSLstd450Cross = 68,
	GLSLstd450Normalize = 69,
	GLSLstd450FaceForward = 70,
	GLSLstd450Reflect = 71,
	GLSLstd450Refract = 72,
	// Bit searches give -1 when nothing is found, as for 0; FindILsb of 8 is 3.
	GLSLstd450FindILsb = 73,
	GLSLstd450FindSMsb = 74,
	GLSLstd450FindUMsb = 75,
	// The interpolation functions need CapabilityInterpolationFunction and take a pointer to an
	// input, not a loaded value.
	GLSLstd450InterpolateAtCentroid = 76,
	GLSLstd450InterpolateAtSample = 77,
	GLSLstd450InterpolateAtOffset = 78
};

} // namespace SpirV
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
