// The registrars that Function_3D_Register calls in its order: the matrix built-ins, the matrix
// stack, the gpu_* state built-ins and the light built-ins.
#pragma once

void Function_Matrix_Register();
void Function_MatrixStack_Register();
void Function_GpuState_Register();
void Function_Lights_Register();
// The script matrix stack back to depth 0 with the identity at the bottom.
void MatrixStack_Reset();
