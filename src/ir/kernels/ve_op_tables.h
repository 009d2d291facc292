#pragma once
// The vector engine's operation catalogues, one X-macro table per enumeration: variant name,
// printed mnemonic and, for binary and local-reduce operations, the element class (Int: the
// result is a RawInt32 value, Float: a Float32 value). Row order is the numeric value, the
// readers' try order and the printed-form index, so rows are only ever appended.

#define NPU_VE_BINARY_OPS(X)                  \
  X(BitAndI, "&_i", Int)                      \
  X(BitOrI, "|_i", Int)                       \
  X(BitXorI, "^_i", Int)                      \
  X(BitAndF, "&_f", Float)                    \
  X(BitOrF, "|_f", Float)                     \
  X(BitXorF, "^_f", Float)                    \
  X(LeftShift, "<<", Int)                     \
  X(LogicRightShift, ">>>", Int)              \
  X(ArithRightShift, ">>", Int)               \
  X(AddFxp, "+_fxp", Int)                     \
  X(AddFxpSat, "+_fxp_sat", Int)              \
  X(SubFxp, "-_fxp", Int)                     \
  X(SubFxpSat, "-_fxp_sat", Int)              \
  X(LeftShiftSat, "<<_sat", Int)              \
  X(MulFxp, "*_fxp", Int)                     \
  X(MulInt, "*_i", Int)                       \
  X(ArithRightShiftRound, ">>_round", Int)    \
  X(AddF, "+", Float)                         \
  X(SubF, "-", Float)                         \
  X(MulF, "*", Float)                         \
  X(MaskMulF, "*_mask", Float)                \
  X(DivF, "/", Float)                         \
  X(MinF, "min_f", Float)                     \
  X(MaxF, "max_f", Float)                     \
  X(AbsMinF, "|min|_f", Float)                \
  X(AbsMaxF, "|max|_f", Float)                \
  X(MinI, "min_i", Int)                       \
  X(MaxI, "max_i", Int)                       \
  X(AbsMinI, "|min|_i", Int)                  \
  X(AbsMaxI, "|max|_i", Int)

// Unary and fused multiply-add results are always Float32 values: no class column.
#define NPU_VE_UNARY_OPS(X) \
  X(Exp, "exp")             \
  X(NegExp, "neg_exp")      \
  X(Sqrt, "sqrt")           \
  X(Tanh, "tanh")           \
  X(Sigmoid, "sigmoid")     \
  X(Erf, "erf")             \
  X(Log, "log")             \
  X(Sin, "sin")             \
  X(Cos, "cos")             \
  X(NegF, "neg_f")

#define NPU_VE_LOCAL_REDUCE_OPS(X)             \
  X(LocalReduceAddFxpSat, "+_fxp_sat", Int)    \
  X(LocalReduceAddF, "+", Float)               \
  X(LocalReduceMaxI, "max_i", Int)             \
  X(LocalReduceMaxF, "max_f", Float)           \
  X(LocalReduceMinI, "min_i", Int)             \
  X(LocalReduceMinF, "min_f", Float)

#define NPU_VE_GLOBAL_REDUCE_OPS(X)                   \
  X(GlobalReduceMulF, "GReduceMulF")                  \
  X(GlobalReduceMaskMulF, "GReduceMaskMulF")          \
  X(GlobalReduceAddFxp, "GReduceAddFxp")              \
  X(GlobalReduceAddFxpSat, "GReduceAddFxpSat")        \
  X(GlobalReduceAddF, "GReduceAddF")                  \
  X(GlobalReduceMaxI, "GReduceMaxI")                  \
  X(GlobalReduceMaxF, "GReduceMaxF")                  \
  X(GlobalReduceMinI, "GReduceMinI")                  \
  X(GlobalReduceMinF, "GReduceMinF")

#define NPU_VE_COMPARE_OPS(X)                        \
  X(NotEqual, "!=")                                  \
  X(LessOrEqual, "<=")                               \
  X(GreaterOrEqual, ">=")                            \
  X(LessOrEqualUnsigned, "<=_unsigned")              \
  X(GreaterOrEqualUnsigned, ">=_unsigned")

#define NPU_VE_FMA_OPS(X) \
  X(FmaF, "fma")          \
  X(MaskFmaF, "mask_fma")
