"""Shows what the native compiler does today."""
import native_compiler

print(native_compiler.full_version())
print("built so far: the native_compiler module shell with its version attributes")
