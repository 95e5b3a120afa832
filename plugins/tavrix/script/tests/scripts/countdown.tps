// expect: 55
// A particle script: numParticles dots on a circle; main sums 10 down to 1 with WHILE.
(declare init (set $numParticles 64) (set $useBlendType 1))
(declare newFrame (+= $spin 0.01))
(declare particle
  (cart $x $y 0.5 (+ $spin (* $particle (/ (* 2 $pi) $numParticles))))
  (set $size 0.01) (set $fade 0.2))
(declare main (set $n 10) (set $sum 0)
  (while (> $n 0) (block (+= $sum $n) (-= $n 1)))
  $sum)
