// The parameter and persistent-data blocks the host keeps in handles.
#pragma once

void CreateParametersHandle();
void InitParameters();
void CreateDataHandle();
void InitData();
void LockHandles();
void UnlockHandles();
