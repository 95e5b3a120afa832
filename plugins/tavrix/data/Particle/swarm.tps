// Swarm: a trail of dots chasing each other along a Lissajous curve.
(declare init
  (set $numParticles 80)
  (set $useAspect 1)
  (set $useBlendType 2)
  (set $a (+ 2 (trunc (rnd 3))))
  (set $b (+ 3 (trunc (rnd 3)))))
(declare particle
  (set $t (+ (* $time 0.4) (* $particle 0.04)))
  (set $x (* 0.6 (sin (* $a $t))))
  (set $y (* 0.4 (sin (* $b $t))))
  (set $size 0.008)
  (set $fade (* $particle 0.01)))
