// The program that owns a folder's precompiled test headers (npu_test_headers); never run.
int main() { return 0; }
